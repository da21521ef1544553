/* Stands in for the device-id kit: its export "b" has an id from the `ready_after`-th query on. */
#include <stdlib.h>
#include <string.h>

int queries = 0;

int b(const char* appKey, char* buffer, int size)
{
    const char* readyAfter = getenv("DEVICE_ID_READY_AFTER");
    ++queries;
    if (!appKey || !*appKey || size < 8 || !readyAfter || queries < atoi(readyAfter))
        return 1;
    strcpy(buffer, "dev-42");
    return 0;
}
