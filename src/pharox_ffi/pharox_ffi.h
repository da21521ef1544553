/* Analytics for the installer and the uninstaller: their pages, clicks and results, in the
 * program's own vocabulary. Call pharox_ffi_init once before any event and pharox_ffi_uninit once
 * at the end, from any one thread. Strings are UTF-8 and stay the caller's. */
#ifndef PHAROX_FFI_H
#define PHAROX_FFI_H

#include <stddef.h>

#ifndef PHAROX_FFI_EXPORT
#define PHAROX_FFI_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Starts the analytics kit with the program's app key from its settings. Either argument may be
 * null or empty. Waits up to about 1.5 s for the device id when the device-id kit is loaded.
 * 0 when the kit runs, 1 when it did not start; events are passed on either way. */
PHAROX_FFI_EXPORT int pharox_ffi_init(const char* app_version, const char* channel_id);
PHAROX_FFI_EXPORT void pharox_ffi_uninit(void);

PHAROX_FFI_EXPORT void pharox_ffi_page_in_install(void);
PHAROX_FFI_EXPORT void pharox_ffi_expose_install(void);
PHAROX_FFI_EXPORT void pharox_ffi_page_out_install(void);
PHAROX_FFI_EXPORT void pharox_ffi_click_install_btn(void);
PHAROX_FFI_EXPORT void pharox_ffi_click_reinstall_btn(void);
/* `count` pairs of keys[i] = values[i]; a null or empty key is skipped, a null value is "". */
PHAROX_FFI_EXPORT void pharox_ffi_install_success(const char** keys, const char** values,
                                                  size_t count);
PHAROX_FFI_EXPORT void pharox_ffi_install_fail(const char** keys, const char** values,
                                               size_t count);

PHAROX_FFI_EXPORT void pharox_ffi_page_in_uninstall(void);
PHAROX_FFI_EXPORT void pharox_ffi_expose_uninstall(void);
PHAROX_FFI_EXPORT void pharox_ffi_page_out_uninstall(void);
PHAROX_FFI_EXPORT void pharox_ffi_click_cancel_uninstall(void);
PHAROX_FFI_EXPORT void pharox_ffi_click_uninstall_btn(void);
/* A null or empty reason reports the click without one. */
PHAROX_FFI_EXPORT void pharox_ffi_click_uninstall_reason(const char* reason);
PHAROX_FFI_EXPORT void pharox_ffi_uninstall_success(const char** keys, const char** values,
                                                    size_t count);
PHAROX_FFI_EXPORT void pharox_ffi_uninstall_fail(const char** keys, const char** values,
                                                 size_t count);

#ifdef __cplusplus
}
#endif

#endif
