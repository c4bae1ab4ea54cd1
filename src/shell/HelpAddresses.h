#pragma once
#include <QString>

// The addresses the help menu opens and the about window names, from the settings with the publisher's defaults.
namespace HelpAddresses {
QString site();     // Help/Site
QString feedback(); // Help/Feedback, a mail address without "mailto:"
QString help();     // Help/Url; empty when the guide that came with the program is meant
} // namespace HelpAddresses
