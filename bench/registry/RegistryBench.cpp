// One set and read of a text value, as the program hands the next output file to
// the printer driver: in one registry, and from one registry to another on the
// same files (another process would see the same work).
#include "platform/Registry.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace pendrel::platform;

namespace {

const QString kKey = QStringLiteral("Software\\Tarnwick PDF Writer");

QString outputFile(std::int64_t n) {
    return QStringLiteral("/home/user/Ausgabe/Grüße vom Projekt_%1.pdf").arg(n);
}

void setAndRead(benchmark::State& state, bool acrossRegistries) {
    QTemporaryDir folder;
    Registry program(folder.path());
    Registry driver(folder.path());
    Registry& reader = acrossRegistries ? driver : program;
    HKEY key = 0;
    if (program.createKey(HKEY_CURRENT_USER, kKey, &key) != ERROR_SUCCESS) {
        state.SkipWithError("cannot create the key");
        return;
    }
    program.setString(key, "BypassSaveAs", "1");
    std::int64_t n = 0;
    for (auto _ : state) {
        if (program.setString(key, "OutputFile", outputFile(++n)) != ERROR_SUCCESS) {
            state.SkipWithError("the change was not committed");
            return;
        }
        RegistryValue value;
        reader.readValue(HKEY_CURRENT_USER, kKey, "OutputFile", &value);
        benchmark::DoNotOptimize(value);
    }
}

void BM_SetAndReadInOneRegistry(benchmark::State& state) {
    setAndRead(state, false);
}
void BM_SetAndReadFromAnotherRegistry(benchmark::State& state) {
    setAndRead(state, true);
}

// A read when nothing changed: the cost of looking whether the file did.
void BM_ReadUnchanged(benchmark::State& state) {
    QTemporaryDir folder;
    Registry registry(folder.path());
    HKEY key = 0;
    registry.createKey(HKEY_CURRENT_USER, kKey, &key);
    registry.setString(key, "OutputFile", outputFile(1));
    for (auto _ : state) {
        RegistryValue value;
        registry.readValue(HKEY_CURRENT_USER, kKey, "OutputFile", &value);
        benchmark::DoNotOptimize(value);
    }
}

} // namespace

BENCHMARK(BM_SetAndReadInOneRegistry)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetAndReadFromAnotherRegistry)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadUnchanged)->Unit(benchmark::kMicrosecond);
