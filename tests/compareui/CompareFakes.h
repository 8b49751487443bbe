// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "compareui/CompareDialogs.h"

#include <deque>
#include <utility>
#include <vector>

// Answers the comparison's save dialog from a queue; none left is a cancel.
class FakeCompareSaveDialog final : public CompareSaveDialog {
public:
    QString AskSavePath(QWidget*, CompareOutput output) override {
        asked.push_back(output);
        if (answers.empty())
            return {};
        QString answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::deque<QString> answers;
    std::vector<CompareOutput> asked;
};

// Answers File → "Сравнить записи..." with the files set here.
class FakeCompareFilesDialog final : public CompareFilesDialog {
public:
    QStringList AskOpenPaths(QWidget*) override {
        ++asked;
        return answer;
    }
    QStringList answer;
    int asked = 0;
};
