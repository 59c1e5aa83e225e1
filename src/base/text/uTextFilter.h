// Whether a text matches a short pattern typed by the user: letter case and
// diacritic marks may be ignored, and the intelligent mode lets "t i m p" find
// "this is my pen" by the first letters of its words. Lists re-filter on every
// keystroke: every change is announced at once, and the pattern is brought to
// its compared form once per change, not once per row.
#pragma once

#include <QString>
#include <functional>

class TTextFilter {
 public:
  using TNotifyEvent = std::function<void(TTextFilter* Sender)>;

  TTextFilter();
  virtual ~TTextFilter() = default;
  TTextFilter(const TTextFilter&) = delete;
  TTextFilter& operator=(const TTextFilter&) = delete;

  // Empty pattern, both ignore options on, intelligent mode on; announced.
  void Clear();
  bool IsEmpty() const { return FPattern.isEmpty(); }
  bool Accept(const QString& Text) const;

  // Each setter stores and announces only a value that differs from the stored one.
  const QString& Pattern() const { return FPattern; }
  void SetPattern(const QString& Value);
  bool IgnoreCaseSensitive() const { return FIgnoreCaseSensitive; }
  void SetIgnoreCaseSensitive(bool Value);
  bool IgnoreDiacriticMarks() const { return FIgnoreDiacriticMarks; }
  void SetIgnoreDiacriticMarks(bool Value);
  // Kept and announced like the others, but matching does not look at it.
  bool WholeWords() const { return FWholeWords; }
  void SetWholeWords(bool Value);
  bool IntelligentMode() const { return FIntelligentMode; }
  void SetIntelligentMode(bool Value);

  const TNotifyEvent& OnUpdate() const { return FOnUpdate; }
  void SetOnUpdate(TNotifyEvent Value) { FOnUpdate = std::move(Value); }

 protected:
  // The form in which texts and the pattern are compared.
  QString Normalize(const QString& Text) const;

 private:
  void Changed();
  void NormalizeInto(const QString& Text, QString& Out) const;
  const QString& NormalizedPattern() const;

  QString FPattern;
  bool FIgnoreCaseSensitive = true;
  bool FIgnoreDiacriticMarks = true;
  bool FWholeWords = false;
  bool FIntelligentMode = true;
  TNotifyEvent FOnUpdate;
  mutable QString FNormalizedPattern;
  mutable bool FNormalizedValid = false;
};

// The letters of the Central European Latin alphabets without their marks, and
// their typographic signs as plain ASCII ("Žlutý" becomes "Zluty", "„" becomes
// a double quote). Every other character is returned as it is, so Greek,
// Cyrillic or Chinese text still matches itself.
QString RemoveDiacriticMarks(const QString& Text);
