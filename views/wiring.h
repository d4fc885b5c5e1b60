// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Binds the views to the real front panel. Called once by app/ after both exist:
//   - a right release or the Menu key (contextMenuRequested) opens `PopupMenu1` there;
//   - the engine's setPasteEnabled (pasteEnabledChanged) greys or offers `Paste1`, starting
//     from the panel's current state;
//   - FormActivate runs when the focus comes back from the back-side window.
// The click of `Help` (HelpClick, also the Escape key's) is bound by Views itself.

namespace tastolix::panel {
class FrontPanel;
}

namespace tastolix::views {

class Views;

void connectToPanel(Views& views, panel::FrontPanel& panel);

}  // namespace tastolix::views
