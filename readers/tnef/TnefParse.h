#pragma once
// One TNEF stream parsed by libytnef, owned: freed with the object. The library's
// headers define BYTE, WORD, DWORD and the MAPI property names as macros: include
// this header in the reader's own source files only, after everything else.
#include <QByteArray>
#include <cstdio>

extern "C" {
#include <ytnef.h>
}

namespace pendrel::readers::tnef {

class TnefParse {
public:
    // Raises a Failure naming the reason when the stream is not TNEF or is damaged.
    explicit TnefParse(const QByteArray& stream);
    ~TnefParse();
    TnefParse(const TnefParse&) = delete;
    TnefParse& operator=(const TnefParse&) = delete;

    const TNEFStruct& get() const { return tnef_; }
    // The message's subject attribute as written; the library's copy has the
    // characters a file name cannot hold replaced.
    const QByteArray& subject() const { return subject_; }

private:
    void release();
    TNEFStruct tnef_;
    QByteArray subject_;
};

} // namespace pendrel::readers::tnef
