#pragma once
// The README's pictures are made by `tools/dev docs`, which names their folder in
// PENDREL_DOCS_DIR; an ordinary test run leaves the tracked pictures alone.
#include <QString>
#include <QtGlobal>

namespace pendrel::test {

// The folder to save the README's pictures in; empty when none are wanted.
inline QString docsPictureFolder() {
    return qEnvironmentVariable("PENDREL_DOCS_DIR");
}

} // namespace pendrel::test
