// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>

inline constexpr int kMessageDialogId = 165;

// Says how the run just set up will start: by the button on the logger's case (1) or at once
// (any other value).
class CMessageDlg final : public QDialog {
    Q_OBJECT
public:
    explicit CMessageDlg(int lastStartMode, QWidget* parent = nullptr);

    const QString& Message() const { return m_strMessage; }

private:
    QString m_strMessage;
};
