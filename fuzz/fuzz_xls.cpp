// Old binary .xls workbooks through Sheets::open, the bytes being the file. The reader leaves the library to a child
// process of its own; the library's faults there (the sanitizers report some, reading past its buffers) end that
// child and make the file refused, so the child must not count as this target failing: in it, libFuzzer's own
// handler of a sanitizer's report is taken away.
#include "FuzzSheet.h"

#include <pthread.h>
#include <sanitizer/common_interface_defs.h>

#include <vector>

namespace {
const int childQuiet = pthread_atfork(nullptr, nullptr, [] { __sanitizer_set_death_callback(nullptr); });
} // namespace

// libFuzzer's limit on one allocation is checked in the child too, where the library asks for what a damaged file's
// dimensions claim and is then refused; the parent stays under the resident-memory limit, checked apart.
// The program's reading child lives under an address-space limit a few times the file's size, which the address
// sanitizer's reservations leave no room for; here one allocation is held to about that instead, and one over it
// fails as it would there, for the library to answer.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1:max_allocation_size_mb=320";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static std::vector<char*> args;
    static char limit[] = "-malloc_limit_mb=65536";
    args.assign(*argv, *argv + *argc);
    args.insert(args.begin() + 1, limit);
    args.push_back(nullptr);
    *argc = int(args.size()) - 1;
    *argv = args.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)childQuiet;
    const QString path = FuzzSheet::scratch("xls");
    FuzzSheet::write(path, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    FuzzSheet::readAll(path, QStringLiteral(".xls 表格文件"));
    return 0;
}
