#pragma once
// Screenshots of the real window for a person to look at: with the
// environment variable `folderVar` set to a folder, the whole screen (menus
// included) is saved there as NAME.png; without it nothing happens.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QString>

inline void SaveScreenShot(const char* folderVar, const char* name) {
    const QString folder = qEnvironmentVariable(folderVar);
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
    if (!QGuiApplication::primaryScreen()->grabWindow(0).save(path, "PNG"))
        ADD_FAILURE() << "screenshot failed: " << path.toStdString();
}
