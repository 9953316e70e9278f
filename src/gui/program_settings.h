#pragma once
// What the window keeps between runs: the aria2 it sends to, aria2's download
// folder and the folder lists were last saved in. They live in the user's
// configuration folder, $XDG_CONFIG_HOME/tavrin-links/tavrin-links.conf
// (~/.config/tavrin-links/tavrin-links.conf). A secret is never kept here,
// only in the desktop's keyring (Desktop::storeSecret).

#include <QSettings>
#include <QString>

namespace tavrin {

inline const QString kAria2RpcSetting = QStringLiteral("aria2/rpc");
inline const QString kAria2DirSetting = QStringLiteral("aria2/dir");
inline const QString kListFolderSetting = QStringLiteral("lists/folder");

// Organisation and application both "tavrin-links", in the native format of
// the platform (an INI file named .conf on Linux).
class ProgramSettings final : public QSettings {
public:
    ProgramSettings();
};

}  // namespace tavrin
