#pragma once
#include <QString>

// Where a program keeps its data and settings. A portable program folder (writable, with Trelwick.ini beside the
// executable) keeps everything beside the executable. Anywhere else the program was installed by the package
// manager: each user's data goes to $XDG_DATA_HOME/trelwick/ and settings to $XDG_CONFIG_HOME/trelwick/, and the
// program files belong to the package manager.
struct InstallLayout {
    bool portable = true;
    QString programFolder;  // ends in "/"
    QString dataFolder;     // ends in "/"
    QString settingsFolder; // ends in "/"

    // Everything beside the executable.
    static InstallLayout portableAt(const QString& programFolder);
    // Decides from the folder itself and the user's XDG folders (the environment, with the usual fallbacks).
    static InstallLayout forProgramFolder(const QString& programFolder);

    // Makes folder and any missing parents, each one it makes readable by its owner only (0700); folders that exist
    // keep their modes. False when the folder is not there afterwards.
    static bool makePrivateFolder(const QString& folder);
};

// What both programs say instead of updating themselves in a packaged install.
inline const QString PackagedUpdateText =
    QStringLiteral("本程序由系统的软件包管理器安装和升级，在线升级不会替换任何文件．请用软件包管理器（如 apt）升级．");
