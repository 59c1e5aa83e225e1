// The text filter: options and their announcements, prefix and intelligent
// matching, case and diacritic folding on Czech and German words, and scripts
// the folding must leave alone.
#include "base/text/uTextFilter.h"

#include <gtest/gtest.h>

namespace {

struct TFilterCase {
  const char* Pattern;
  const char* Text;
  bool IgnoreCase, IgnoreMarks, Intelligent;
  bool Accepted;
};

const TFilterCase FilterCases[] = {
    // intelligent mode: one character is a first-letter test, longer patterns a substring
    {"p", "pen", true, true, true, true},
    {"p", "open", true, true, true, false},
    {"p", "", true, true, true, false},
    {"pe", "open", true, true, true, true},
    {"t i m p", "this is my pen", true, true, true, true},
    {"t i m p", "this is pen", true, true, true, false},
    {"i m", "this is my pen", true, true, true, false},
    {"th  p", "this  pen", true, true, true, true},   // two spaces: an empty word in both
    {"th i m p", "this is", true, true, true, false},  // the text's words run out
    {"t i ", "this is my", true, true, true, true},    // a trailing empty word fits any word
    {"", "anything", true, true, true, true},
    // prefix mode
    {"pe", "pen", true, true, false, true},
    {"pe", "open", true, true, false, false},
    {"", "pen", true, true, false, false},
    {"", "", true, true, false, false},
    // letter case
    {"Pen", "pen", false, true, false, false},
    {"Pen", "pen", true, true, false, true},
    {"pen", "PEN", true, true, true, true},
    // diacritic marks: Czech
    {"cesky", "Český", true, true, false, true},
    {"cesky", "Český", true, false, false, false},
    {"zluty", "Žlutý kůň", true, true, true, true},
    {"z k", "Žlutý kůň", true, true, true, true},
    {"ŽLUTÝ", "žlutý", true, false, false, true},
    {"Zlutý", "žlutý", false, true, false, false},
    {"Zluty", "Žlutý", false, true, false, true},
    // German: umlauts lose their dots, ß becomes a single letter
    {"grü", "Grüße", true, true, false, true},
    {"grube", "Grüße", true, true, false, true},
    {"grusse", "Grüße", true, true, false, false},
    {"grü", "Grüße", true, false, false, true},
    {"gru", "Grüße", true, false, false, false},
    // typographic signs become ASCII
    {"\"ok\"", "„ok“", true, true, false, true},
    {"a-b", "a–b", true, true, false, true},
    {"10 %", "10\u00A0‰", true, true, false, true},
    // other scripts are kept as they are and still match themselves
    {"αβ", "ΑΒΓ", true, true, false, true},
    {"при", "Привет", true, true, false, true},
    {"中文", "中文字", true, true, false, true},
    {"ё", "Ёж", true, true, true, true},
    {"е", "Ёж", true, true, true, false},
};

TEST(TextFilter, AcceptsByTheTableOfCases) {
  for (const TFilterCase& C : FilterCases) {
    TTextFilter F;
    F.SetIgnoreCaseSensitive(C.IgnoreCase);
    F.SetIgnoreDiacriticMarks(C.IgnoreMarks);
    F.SetIntelligentMode(C.Intelligent);
    F.SetPattern(QString::fromUtf8(C.Pattern));
    EXPECT_EQ(F.Accept(QString::fromUtf8(C.Text)), C.Accepted)
        << "pattern \"" << C.Pattern << "\" text \"" << C.Text << "\" case " << C.IgnoreCase << " marks "
        << C.IgnoreMarks << " intelligent " << C.Intelligent;
  }
}

TEST(TextFilter, WholeWordsChangesNothingInMatching) {
  TTextFilter F;
  F.SetPattern(QStringLiteral("pe"));
  F.SetWholeWords(true);
  EXPECT_TRUE(F.Accept(QStringLiteral("open")));
}

TEST(TextFilter, ANewFilterIsEmptyAndFoldsEverything) {
  TTextFilter F;
  EXPECT_TRUE(F.IsEmpty());
  EXPECT_TRUE(F.IgnoreCaseSensitive());
  EXPECT_TRUE(F.IgnoreDiacriticMarks());
  EXPECT_FALSE(F.WholeWords());
  EXPECT_TRUE(F.IntelligentMode());
}

TEST(TextFilter, AnnouncesChangesOnlyAndClearResetsAndAnnounces) {
  TTextFilter F;
  int Updates = 0;
  TTextFilter* Seen = nullptr;
  F.SetOnUpdate([&](TTextFilter* Sender) {
    ++Updates;
    Seen = Sender;
  });
  // the values a new filter has: nothing changes
  F.SetPattern(QString());
  F.SetIgnoreCaseSensitive(true);
  F.SetIgnoreDiacriticMarks(true);
  F.SetWholeWords(false);
  F.SetIntelligentMode(true);
  EXPECT_EQ(Updates, 0);
  F.SetPattern(QStringLiteral("x"));
  F.SetIgnoreCaseSensitive(false);
  F.SetIgnoreDiacriticMarks(false);
  F.SetWholeWords(true);
  F.SetIntelligentMode(false);
  EXPECT_EQ(Updates, 5);
  EXPECT_EQ(Seen, &F);
  F.SetPattern(QStringLiteral("x"));
  EXPECT_EQ(Updates, 5);
  F.Clear();
  EXPECT_EQ(Updates, 6);
  EXPECT_TRUE(F.IsEmpty());
  EXPECT_TRUE(F.IgnoreCaseSensitive() && F.IgnoreDiacriticMarks() && F.IntelligentMode());
  EXPECT_FALSE(F.WholeWords());
}

TEST(TextFilter, FoldsEveryCodePageLetterAndSignAndNothingElse) {
  struct TFold {
    const char* From;
    const char* To;
  };
  const TFold Folds[] = {
      {"ĄÁÂĂÄĆÇČĎĐ€ÉĘËĚÍÎŁĽĹŃŇÓÔŐÖ®ŔŘŠŚŞŤŢŮÚŰÜÝŽŹŻ", "AAAAACCCDDEEEEEIILLLNNOOOORRRSSSTTUUUUYZZZ"},
      {"ąáâăäß©ćçčďđéęëěíîłľĺńň¤óôőöŕřšśş™ťţµůúűü×ýžźż", "aaaaabccccddeeeeiilllnnooooorrssstttuuuuuxyzzz"},
      {"\u00A0ˇ˘¨˛¸˝˙„“”‚‘’´†‡±–—¬\u00AD…•·‰÷‹«›»¦°§¶", "        \"\"\"''''+++----...%/<<>>|~\x15\x14"},
      {"ÀÈÌÒÙàèìòùÿŸØøÆæÅå", "ÀÈÌÒÙàèìòùÿŸØøÆæÅå"},  // Latin letters the code page lacks
      {"ΑΒΓ Привет 中文 \U0001F600", "ΑΒΓ Привет 中文 \U0001F600"},
      {"plain ASCII 123", "plain ASCII 123"},
  };
  for (const TFold& F : Folds)
    EXPECT_EQ(RemoveDiacriticMarks(QString::fromUtf8(F.From)), QString::fromUtf8(F.To)) << F.From;
}

}  // namespace
