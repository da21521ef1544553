/* A host's transport, written in C++ as the interface is, and driven from the C client. */
#pragma once

#include "sightkit/sightkit.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Reads every text crop as "42". With takes_batches 0, OcrBatch answers the empty text. */
DetectOcrTransport* host_transport_create(int takes_batches);
void host_transport_destroy(DetectOcrTransport* transport);

/* Calls so far of "ocr" or "ocr_batch". */
int host_transport_calls(DetectOcrTransport* transport, const char* operation);

#ifdef __cplusplus
}
#endif
