#pragma once
// The effects that dress the list: the flash over a caller's name, the
// pulsing prompt, the sweeping highlight over the return text and the date.
#include <cstdint>
#include <string>

// Pause between the steps of the shine effect.
constexpr unsigned ShineStepMs = 130;

void FlashName(uint16_t column, uint16_t row, const std::string& text);
void WaitWithPrompt();
void ShineText();
void DrawDate();
