// Shared set-up of the formatting tests: every test starts from the documented start
// values of the process-wide settings and gets them back afterwards.
#pragma once

#include "base/format/uOutputFormat.h"

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString& Text, std::ostream* Out) { *Out << '"' << Text.toStdString() << '"'; }

class FormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LocaleSettings = TLocaleSettings();
    NumericBase = 10;
    UseThousandSeparator = true;
  }
  void TearDown() override {
    LocaleSettings = FSavedLocale;
    NumericBase = FSavedBase;
    UseThousandSeparator = FSavedThousandSeparator;
  }

  // A continental locale: decimal comma, no-break space between groups of three.
  static void UseGermanStyleLocale() {
    LocaleSettings.DecimalSep = QStringLiteral(",");
    LocaleSettings.ThousandSep = QString(QChar(0x00A0));
    LocaleSettings.Grouping1 = 3;
    LocaleSettings.Grouping2 = 0;
    LocaleSettings.NegativeFormat = 1;
    LocaleSettings.LeadingZero = 1;
  }

 private:
  TLocaleSettings FSavedLocale = LocaleSettings;
  uint8_t FSavedBase = NumericBase;
  bool FSavedThousandSeparator = UseThousandSeparator;
};

// Spells the no-break space as "_" so that expected texts stay readable.
inline QString Nbsp(const char* Text) { return QString::fromUtf8(Text).replace(QLatin1Char('_'), QChar(0x00A0)); }
