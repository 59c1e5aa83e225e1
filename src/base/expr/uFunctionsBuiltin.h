// The built-in function groups; RegisterBuiltinFunctions calls these in this order.
#pragma once

#include "base/core/uTypes.h"

// Arithmetic together with the variable x, the conditional test and the constants E and C.
void RegisterArithmeticFunctions();
void RegisterLogicFunctions();
void RegisterGoniometricFunctions();
void RegisterStatisticsFunctions();
void RegisterPhysicsFunctions();
void RegisterChessFunctions();

// The absolute address of an encyclopedia article, from its path ("/wiki/Pi").
QString ArticleLink(const char* Path);

// Elo difference for a score fraction P (0..1), from the table of 51 steps.
Extended EloDifference(Extended P);
// The score fraction (a multiple of 0.01) whose Elo difference is nearest to D.
Extended EloProbability(Extended D);
