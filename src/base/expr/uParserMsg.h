// Problems found while reading text, collected instead of raised: each entry knows its
// level, line and column range, and reads like "[Error] (1, 5..8): Undeclared identifier 'abc'".
#pragma once

#include "base/core/uTypes.h"

#include <vector>

struct TParserMessage {
  uint32_t FileNameIndex = 0;
  uint32_t Line = 0;  // counted from 0
  uint32_t X0 = 0;    // first column of the offending token, from 0
  uint32_t X1 = 0;    // column just after it
  QString Text;
  TMessageLevel MsgType = mlError;
};

// The numbered message texts, codes 0 to 50; "%1" and "%2" are parameter places.
constexpr int32_t ParserMessageCount = 51;
extern const char* const ParserMessageText[ParserMessageCount];

class TParserMessages {
 public:
  TParserMessages() = default;
  TParserMessages(const TParserMessages&) = delete;
  TParserMessages& operator=(const TParserMessages&) = delete;

  void Add(uint32_t FileNameIndex, uint32_t Line, uint32_t X0, uint32_t X1, const QString& Text,
           TMessageLevel MsgType);
  void Clear() { FMessages.clear(); }
  int32_t Count() const { return int32_t(FMessages.size()); }
  const std::vector<TParserMessage>& Messages() const { return FMessages; }

  // Every entry formatted, joined by CR LF (none after the last).
  QString ToString() const;
  // Lines is cleared and gets one formatted line per entry.
  void ToStrings(QStringList& Lines) const;
  // Shows a non-empty list as one error, then empties it; an empty list does nothing.
  void ShowAndClear(const QString& FileName);

  static QString Format(const TParserMessage& Message);

 private:
  std::vector<TParserMessage> FMessages;
};
