#include "batch/render/RemotePictures.h"

#include "mail/HtmlParse.h"
#include "mail/TextDecoding.h"

#include <QRegularExpression>

namespace pendrel::batch {

namespace {

// An address that reaches a machine: with a network scheme, or "//host/...".
bool isRemote(QString address) {
    address = address.trimmed();
    static const QRegularExpression scheme(QStringLiteral("^(https?|ftp)://|^//"),
                                           QRegularExpression::CaseInsensitiveOption);
    return scheme.match(address).hasMatch();
}

// The url()s of a style text that reach a machine.
int remoteInCss(const QString& css) {
    static const QRegularExpression url(QStringLiteral("url\\(\\s*[\"']?([^\"')\\s]+)"),
                                        QRegularExpression::CaseInsensitiveOption);
    int count = 0;
    for (auto it = url.globalMatch(css); it.hasNext();)
        count += isRemote(it.next().captured(1)) ? 1 : 0;
    return count;
}

QString attribute(const GumboElement& element, const char* name) {
    const GumboAttribute* found = gumbo_get_attribute(&element.attributes, name);
    return found ? QString::fromUtf8(found->value) : QString();
}

} // namespace

int remotePictureCount(const mail::ItemContent& content) {
    const QString html = mail::decodeHtml(content.htmlBody, content.htmlCharset);
    if (html.trimmed().isEmpty() || mail::tooCostlyToParse(html))
        return 0;
    const mail::HtmlTree tree(html);
    int count = 0;
    bool inStyle = false;
    mail::walkHtmlTree(
        tree.root(),
        [&](const GumboNode* node) {
            if (node->type == GUMBO_NODE_TEXT && inStyle) {
                count += remoteInCss(QString::fromUtf8(node->v.text.text));
                return false;
            }
            if (node->type != GUMBO_NODE_ELEMENT)
                return false;
            const GumboElement& element = node->v.element;
            if (element.tag == GUMBO_TAG_IMG ||
                (element.tag == GUMBO_TAG_INPUT &&
                 attribute(element, "type").compare(u"image", Qt::CaseInsensitive) == 0))
                count += isRemote(attribute(element, "src")) ? 1 : 0;
            if (element.tag == GUMBO_TAG_IMG || element.tag == GUMBO_TAG_SOURCE) {
                const QString srcset = attribute(element, "srcset");
                for (const QString& entry : srcset.split(u',', Qt::SkipEmptyParts))
                    count += isRemote(entry.trimmed().section(u' ', 0, 0)) ? 1 : 0;
            }
            count += isRemote(attribute(element, "background")) ? 1 : 0;
            count += remoteInCss(attribute(element, "style"));
            inStyle = element.tag == GUMBO_TAG_STYLE;
            return true;
        },
        [&](const GumboNode* node) {
            if (node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == GUMBO_TAG_STYLE)
                inStyle = false;
        });
    return count;
}

QString remotePicturesNote(const mail::ItemContent& content) {
    const int count = remotePictureCount(content);
    return count > 0 ? QStringLiteral("remote pictures not shown: %1").arg(count) : QString();
}

} // namespace pendrel::batch
