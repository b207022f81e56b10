#pragma once

#include <QIcon>

// What every window of the programs shares: the program's own window icon
// (shown by child windows and dialogs instead of Qt's logo) and Qt's own
// Chinese texts in its standard dialogs (file dialogs, colour and font
// pickers).

// The program's icon, drawn at the usual sizes.
QIcon AppIcon();
// Loads Qt's Chinese translations (qtbase_zh_CN) into the application once;
// false when they are not installed.
bool LoadQtTranslations();
// Calendars (the pop-ups of the date boxes) name months and weekdays in
// Chinese; everything else keeps its own formats of dates and numbers.
void InstallChineseCalendars();
// All of the above, for the application object at start-up.
void InstallAppLook();
