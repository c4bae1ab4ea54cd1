/* Stands in for Trelwick in the updater's tests: a small executable with a version note that says who it is. */
#include <stdio.h>

int main(void) {
    puts("Trelwick stand-in");
    return 0;
}
