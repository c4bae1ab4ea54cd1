#pragma once

// Qt's own windows (file dialogs, standard buttons, input boxes) speak the operators' language, whatever the system's
// locale: loads Qt's Simplified Chinese translations. False when they are not installed (Qt then speaks English).
bool loadQtChineseTranslations();
