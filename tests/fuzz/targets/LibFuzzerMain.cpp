// The entry of one coverage-guided fuzzer over one file target (chosen when it is built).
#include "FileTargets.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
const fuzz::CFileTarget* g_target = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitTargets();
    g_target = fuzz::FileTarget(MERVANTA_FUZZ_TARGET);
    if (!g_target) {
        std::fprintf(stderr, "no file target %s\n", MERVANTA_FUZZ_TARGET);
        std::abort();
    }
    // The corpus folder the run starts from gets the well-formed files first.
    const QString seeds = qEnvironmentVariable("MERVANTA_FUZZ_SEEDS");
    if (!seeds.isEmpty() && QDir().mkpath(seeds)) {
        for (int i = 0; i < g_target->seeds.size(); ++i) {
            QFile file(seeds + QStringLiteral("/seed%1").arg(i));
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(g_target->seeds[i]);
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    g_target->run(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
