/* A provider library for the registration tests: DllRegisterServer reports PROVIDER_RESULT and leaves a mark in the
 * file named by PROVIDER_MARK, so the test sees that it really ran. */
#include <stdio.h>
#include <stdlib.h>

long DllRegisterServer(void) {
    const char* mark = getenv("PROVIDER_MARK");
    if (mark) {
        FILE* f = fopen(mark, "w");
        if (f) {
            fputs("registered", f);
            fclose(f);
        }
    }
    return PROVIDER_RESULT;
}
