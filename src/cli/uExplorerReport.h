// The divider explorer's answer as ohmcalc prints it: an aligned table for people, one JSON
// object or CSV rows for machines.
#pragma once

#include "base/calc/uDividerExplorer.h"
#include "base/format/uOutputFormat.h"
#include "cli/uExplorerArgs.h"

// What was asked and what came of it; Line gives the stock file's name and which limits were set.
struct TExplorerRun {
  const TCommandLine& Line;
  const TExplorerQuery& Query;
  const TExplorerResult& Result;
};

// "Inputs: ...", "Query: ...", "Accepted variants: N", the table of the listed variants with
// units and four significant digits, and how many more there are. Numbers in Format.
QString ExplorerTextReport(const TExplorerRun& Run, TOutputFormat Format);
// {"inputs", "query", "count", "variants"}; numbers in the machine format, null for a limit
// that is not set.
QString ExplorerJsonReport(const TExplorerRun& Run);
// A header row and one row per listed variant, machine-format numbers in base units.
QString ExplorerCsvReport(const TExplorerRun& Run);

// One listed variant as a row of that table: rank, shape, R1, R2, Vout, error, the tolerance
// band (only with Band), current, Rout, power; the window's list shows the same texts.
QStringList ExplorerRowTexts(const TExplorerVariant& V, int32_t Rank, bool Band, TOutputFormat Format);

// A field as RFC 4180 writes it: quoted, with doubled quotes, when it holds a comma, a quote
// or a line break.
QString CsvField(const QString& Text);
// A JSON string literal with its quotes.
QString JsonString(const QString& Text);
