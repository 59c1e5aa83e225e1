// Fuzzes the dictionary's translation of one text (the input as UTF-8) with the
// shipped language files and with a small file of awkward entries (one-letter
// texts, slashes, underscores, accents, translations that later entries match
// again). Checked on every input: the result equals the plain pass over every
// entry in lookup order.
#include "base/locale/uTextDictionary.h"
#include "support/DictionaryReference.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

const char AwkwardEntries[] =
    "A;x\nab;AB ab\n\"a/b\";c\nB_;under\nÉ;e\nOpen;öffnen\nöffnen;Open\nFile;a File\n"
    "\"x;y\";\"quoted;\"\"\"\nZoom In;Zoom\n%1 of %2;%2/%1\n";

std::vector<std::unique_ptr<TTextDictionary>> LoadDictionaries() {
  static QTemporaryDir Own;
  QFile Awkward(Own.filePath(QStringLiteral("Awkward.csv")));
  if (!Awkward.open(QIODevice::WriteOnly) || Awkward.write(AwkwardEntries) < 0) abort();
  Awkward.close();
  std::vector<std::unique_ptr<TTextDictionary>> List;
  for (const QString& Folder : {QStringLiteral(OHM_LANGUAGES), Own.path() + u'/'}) {
    for (int32_t Index = 0;; ++Index) {
      auto D = std::make_unique<TTextDictionary>(Folder);
      if (Index >= D->AvailableLanguageCount) break;
      D->LanguageIndex = Index;
      D->LoadDictionary();
      if (D->Loaded != loYes) abort();
      List.push_back(std::move(D));
    }
  }
  return List;
}

// The dictionary is given captions and messages, a message with two long file names at
// the most; the plain pass every result is checked against costs the square of the
// length, and inputs of kilobytes brought the run below a thousand a second.
constexpr size_t MaxTextBytes = 512;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const std::vector<std::unique_ptr<TTextDictionary>> Dictionaries = LoadDictionaries();
  Size = std::min(Size, MaxTextBytes);
  const QString Text = QString::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size));
  for (const auto& D : Dictionaries)
    if (D->Translate(Text) != reference::Translate(*D, Text)) abort();
  return 0;
}
