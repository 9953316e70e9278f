#include "gui/program_settings.h"

namespace tavrin {

// Opens this user's settings store; every ProgramSettings object reads and writes that same store.
ProgramSettings::ProgramSettings()
    : QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("tavrin-links"),
                QStringLiteral("tavrin-links")) {}

}  // namespace tavrin
