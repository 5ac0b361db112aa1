// The file name of an exported message.
#include "export/OutputFileName.h"

#include <gtest/gtest.h>

using pendrel::pdfexport::OutputFileName;

namespace {

TEST(OutputFileNameTest, TheEightCharactersBecomeBlanksAndNothingElseChanges) {
    EXPECT_EQ(OutputFileName("Re: Q3/Q4 plan?", 2), "Re  Q3 Q4 plan _2.pdf");
    EXPECT_EQ(OutputFileName("", 1), "_1.pdf");
    EXPECT_EQ(OutputFileName("say \"hi\"", 3), "say \"hi\"_3.pdf");
    EXPECT_EQ(OutputFileName("a\\b*c:d?e<f>g|h/i", 4), "a b c d e f g h i_4.pdf");
    EXPECT_EQ(OutputFileName("  spaced  ", 5), "  spaced  _5.pdf");
    EXPECT_EQ(OutputFileName("Relatório \t tab", 6), "Relatório \t tab_6.pdf");
    EXPECT_EQ(OutputFileName("many", 40000), "many_40000.pdf");
}

} // namespace
