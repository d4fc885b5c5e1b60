// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The front panel for screen readers. The face is painted, not made of widgets, so the
// window's accessible interface lists the entries a user can act on or read as its children:
// the sixteen keys and `Off` as buttons with German names, pressable through the press
// action; `Display` as static text whose name is the shown number; `EMG` as static text "E"
// or empty. While an error is latched the display's description says "Fehler".

#include <string>

#include "stack.h"

namespace tastolix::panel {

// Installs the interface factory for FrontPanel and its entries; idempotent. Linking the
// panel installs it before main() runs, so it is there before the first widget.
void installAccessibility();

// Tells screen readers what changed on the display since the last call (only when an
// accessibility client is active). `lastCaption` and `lastError` are the caller's record of
// what was announced last.
void announceDisplay(const Entry& display, const Entry& indicator, std::string& lastCaption,
                     bool& lastError);

}  // namespace tastolix::panel
