// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wiring.h"

#include "frontpanel.h"
#include "views.h"

namespace tastolix::views {

void connectToPanel(Views& views, panel::FrontPanel& panel) {
  QObject::connect(&panel, &panel::FrontPanel::contextMenuRequested, &views, &Views::popup);
  QObject::connect(&panel, &panel::FrontPanel::pasteEnabledChanged, &views,
                   &Views::setPasteEnabled);
  views.setPasteEnabled(panel.pasteEnabled());
  panel.setBacksideWindowPredicate(&Views::isBackside);
}

}  // namespace tastolix::views
