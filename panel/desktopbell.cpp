// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "desktopbell.h"

#include <canberra.h>
#include <gio/gio.h>
#include <QApplication>
#include <string>

#include "desktop.h"

namespace tastolix::panel {
namespace {

constexpr char kDefaultTheme[] = "freedesktop";

struct SoundSettings {
  bool enabled = true;
  std::string theme = kDefaultTheme;
};

// GNOME's sound settings where their schema is installed; elsewhere the defaults. Looked up
// first, so that a missing schema is not a fatal error of GLib.
SoundSettings readSoundSettings() {
  SoundSettings out;
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (source == nullptr) return out;
  GSettingsSchema* schema =
      g_settings_schema_source_lookup(source, "org.gnome.desktop.sound", TRUE);
  if (schema == nullptr) return out;
  if (g_settings_schema_has_key(schema, "event-sounds") &&
      g_settings_schema_has_key(schema, "theme-name")) {
    GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
    out.enabled = g_settings_get_boolean(settings, "event-sounds") != FALSE;
    gchar* theme = g_settings_get_string(settings, "theme-name");
    if (theme != nullptr && *theme != '\0') out.theme = theme;
    g_free(theme);
    g_object_unref(settings);
  }
  g_settings_schema_unref(schema);
  return out;
}

}  // namespace

DesktopBell::DesktopBell(std::function<void()> fallback) : fallback_(std::move(fallback)) {
  if (!fallback_) fallback_ = [] { QApplication::beep(); };
}

DesktopBell::~DesktopBell() {
  if (context_ != nullptr) ca_context_destroy(context_);
}

void DesktopBell::ring() {
  const SoundSettings settings = readSoundSettings();
  if (!settings.enabled) return;
  if (context_ == nullptr) {
    if (ca_context_create(&context_) != CA_SUCCESS) {
      context_ = nullptr;
      fallback_();
      return;
    }
    // Mixers list the bell with the program's own stream: same name, id and icon.
    ca_context_change_props(context_, CA_PROP_APPLICATION_NAME, kProgramName,
                            CA_PROP_APPLICATION_ID, kDesktopId, CA_PROP_APPLICATION_ICON_NAME,
                            kIconName, nullptr);
  }
  const int result =
      ca_context_play(context_, 0, CA_PROP_EVENT_ID, kEventId, CA_PROP_EVENT_DESCRIPTION,
                      "Einfügen abgelehnt", CA_PROP_CANBERRA_XDG_THEME_NAME, settings.theme.c_str(),
                      CA_PROP_CANBERRA_CACHE_CONTROL, "permanent", nullptr);
  if (result != CA_SUCCESS) fallback_();
}

}  // namespace tastolix::panel
