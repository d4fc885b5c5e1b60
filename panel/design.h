// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The main window's design as data: every picture and label of the stack, bottom first, with
// its rectangle and pointer shape; and the sixteen keys by KeyId.

#include <array>
#include <string_view>

#include "calculator.h"
#include "stack.h"

namespace tastolix::panel {

struct DesignEntry {
  std::string_view name;
  EntryKind kind;
  int left, top, width, height;
  bool hand;  // the pointing hand over it; the arrow otherwise
};

// Design order = stacking order at start, bottom first.
inline constexpr std::array<DesignEntry, 25> kDesign{{
    {"Image2", EntryKind::Picture, 333, 0, 233, 337, false},
    {"Image1", EntryKind::Picture, 333, 0, 233, 337, false},
    {"Splash", EntryKind::Picture, 8, 96, 217, 231, false},
    {"Faceplate", EntryKind::Picture, 0, 0, 233, 338, false},
    {"T7", EntryKind::Picture, 17, 103, 39, 40, true},
    {"T8", EntryKind::Picture, 71, 103, 39, 40, true},
    {"T9", EntryKind::Picture, 125, 103, 39, 40, true},
    {"Tdiv", EntryKind::Picture, 178, 102, 39, 41, true},
    {"Tmult", EntryKind::Picture, 178, 157, 39, 39, true},
    {"T6", EntryKind::Picture, 124, 156, 40, 40, true},
    {"T5", EntryKind::Picture, 71, 156, 39, 40, true},
    {"T4", EntryKind::Picture, 17, 156, 40, 40, true},
    {"T1", EntryKind::Picture, 17, 210, 39, 41, true},
    {"T2", EntryKind::Picture, 71, 210, 40, 41, true},
    {"T3", EntryKind::Picture, 124, 210, 40, 40, true},
    {"Tsub", EntryKind::Picture, 178, 210, 40, 40, true},
    {"Tadd", EntryKind::Picture, 178, 264, 40, 40, true},
    {"Tclear", EntryKind::Picture, 124, 264, 41, 40, true},
    {"Tdot", EntryKind::Picture, 71, 264, 40, 40, true},
    {"T0", EntryKind::Picture, 17, 265, 40, 39, true},
    {"Off", EntryKind::Picture, 157, 14, 33, 16, true},
    {"Display", EntryKind::Label, 56, 48, 161, 24, false},
    {"EMG", EntryKind::Label, 16, 48, 41, 24, false},
    {"Image3", EntryKind::Picture, 333, 0, 233, 337, false},
    {"Help", EntryKind::Picture, 234, 0, 233, 338, false},
}};

// Picture names of the sixteen keys, indexed by KeyId.
inline constexpr std::array<std::string_view, kKeyCount> kKeyNames{
    "T0", "T1", "T2",   "T3",     "T4",   "T5",   "T6",    "T7",
    "T8", "T9", "Tdot", "Tclear", "Tadd", "Tsub", "Tmult", "Tdiv"};

// The order in which the handlers walk the keys: T0..T9, Tclear, Tadd, Tsub, Tmult, Tdiv, Tdot.
inline constexpr std::array<KeyId, kKeyCount> kKeyWalk{
    KeyId::T0,   KeyId::T1,    KeyId::T2,   KeyId::T3,  KeyId::T4,     KeyId::T5,
    KeyId::T6,   KeyId::T7,    KeyId::T8,   KeyId::T9,  KeyId::Tclear, KeyId::Tadd,
    KeyId::Tsub, KeyId::Tmult, KeyId::Tdiv, KeyId::Tdot};

// Names for screen readers, indexed by KeyId.
inline constexpr std::array<std::string_view, kKeyCount> kKeySpokenNames{
    "Null", "Eins", "Zwei",  "Drei",    "Vier",        "Fünf",  "Sechs", "Sieben",
    "Acht", "Neun", "Komma", "Löschen", "Plus/Gleich", "Minus", "Mal",   "Geteilt"};

}  // namespace tastolix::panel
