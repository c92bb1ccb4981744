// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/run_settings.h"

class QObject;
class QString;
class TForm;

/** The component of `form` named `name`; null for none. */
QObject* componentNamed(const TForm& form, const QString& name);
/** The settings that the option table's components of `form` hold now: all but the template. */
RunSettings componentSettings(const TForm& form);
/** Sets the option table's components of `form` to `settings`. */
void setComponentSettings(TForm& form, const RunSettings& settings);
