#include "batch/render/Paper.h"

namespace pendrel::batch {

QString paperName(Paper paper) {
    switch (paper) {
    case Paper::A4:
        return QStringLiteral("a4");
    case Paper::Letter:
        return QStringLiteral("letter");
    case Paper::Legal:
        return QStringLiteral("legal");
    }
    return {};
}

std::optional<Paper> paperNamed(const QString& name) {
    for (const Paper paper : {Paper::A4, Paper::Letter, Paper::Legal})
        if (name.compare(paperName(paper), Qt::CaseInsensitive) == 0)
            return paper;
    return std::nullopt;
}

QPageSize pageSizeOf(Paper paper) {
    switch (paper) {
    case Paper::A4:
        return QPageSize(QPageSize::A4);
    case Paper::Letter:
        return QPageSize(QPageSize::Letter);
    case Paper::Legal:
        return QPageSize(QPageSize::Legal);
    }
    return QPageSize(QPageSize::A4);
}

} // namespace pendrel::batch
