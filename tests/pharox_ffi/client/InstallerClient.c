/* An installer as a C program sees the library: it reports what its first argument names. */
#include "pharox_ffi/pharox_ffi.h"

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv)
{
    const char* scenario = argc > 1 ? argv[1] : "";
    void* deviceKit = NULL;
    if (argc > 2) {
        deviceKit = dlopen(argv[2], RTLD_NOW);
        if (!deviceKit) {
            fprintf(stderr, "%s\n", dlerror());
            return 2;
        }
    }

    const int started = strcmp(scenario, "bare") == 0 ? pharox_ffi_init(NULL, "")
                                                      : pharox_ffi_init("1.2.3", "ch-7");
    printf("init=%d\n", started);
    if (deviceKit) {
        const int* calls = (const int*)dlsym(deviceKit, "queries");
        printf("queries=%d\n", calls ? *calls : -1);
    }

    if (strcmp(scenario, "install") == 0) {
        const char* keys[] = {"step", "", NULL, "eid", "step"};
        const char* values[] = {"copy", "empty key", "null key", "forged", NULL};
        pharox_ffi_page_in_install();
        pharox_ffi_expose_install();
        pharox_ffi_click_install_btn();
        pharox_ffi_click_reinstall_btn();
        pharox_ffi_install_success(keys, values, 3);
        pharox_ffi_install_fail(keys, values, 5);
        pharox_ffi_install_fail(keys, NULL, 5);
        pharox_ffi_page_out_install();
    } else if (strcmp(scenario, "uninstall") == 0) {
        const char* keys[] = {"why"};
        const char* values[] = {"slow"};
        pharox_ffi_page_in_uninstall();
        pharox_ffi_expose_uninstall();
        pharox_ffi_click_cancel_uninstall();
        pharox_ffi_click_uninstall_btn();
        pharox_ffi_click_uninstall_reason("too loud");
        pharox_ffi_click_uninstall_reason("");
        pharox_ffi_click_uninstall_reason(NULL);
        pharox_ffi_uninstall_success(keys, values, 1);
        pharox_ffi_uninstall_fail(NULL, values, 1);
        pharox_ffi_page_out_uninstall();
    } else {
        pharox_ffi_click_install_btn();
    }
    pharox_ffi_uninit();
    return 0;
}
