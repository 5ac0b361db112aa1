// The one parse of message HTML, for the printout and the body text alike.
#include "mail/HtmlParse.h"

#include "support/PeakMemory.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace pendrel::mail;

namespace {

using pendrel::test::peakMegabytes;

// Nested just within the guard, then 100 KB of stray end tags: the parser would
// keep a copy of the 4,000 open elements with every one of them.
TEST(HtmlParse, ParseErrorsCostNoMemory) {
    const QString html = QString("<div>").repeated(4000) + QString("</x>").repeated(25000);
    ASSERT_FALSE(tooCostlyToParse(html));
    const double before = peakMegabytes();
    const HtmlTree tree(html);
    EXPECT_NE(tree.root(), nullptr);
    EXPECT_LT(peakMegabytes() - before, 100);
}

} // namespace
