#pragma once

#include "platform/dialogs/dialogrunner.h"
#include "tests/testmain/testdialogrunner.h"

#include <QCheckBox>
#include <QDialog>
#include <QMessageBox>
#include <gtest/gtest.h>

#include <deque>
#include <functional>

// Answers the modal dialogs the code under test runs, without a modal loop. Message
// boxes are recorded and answered from a queue of answers (then the default answer);
// every other dialog is handed to the next scripted step for its kind (none: rejected,
// and counted).
class DialogScript
{
public:
    struct Box
    {
        QString text;
        QString caption;
        QString checkBoxText;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QString owner; // the owner's objectName
        QStringList buttonTexts; // as they stand
    };
    struct Answer
    {
        QMessageBox::StandardButton button = QMessageBox::Ok;
        bool tick = false;
        // Runs while the box is shown, before it is answered.
        std::function<void()> during = {};
    };

    DialogScript()
    {
        TestDialogRunner::setHandler([this](QDialog &dialog) { return handle(dialog); });
    }
    ~DialogScript() { TestDialogRunner::setHandler({}); }

    // The next dialog of type D is handed to step; the dialog's result is its answer.
    // Steps for different kinds of dialog wait for their own kind.
    template<class D>
    void then(std::function<void(D &)> step)
    {
        m_steps.push_back({&D::staticMetaObject, [step](QDialog &dialog) {
                               step(static_cast<D &>(dialog));
                               return dialog.result();
                           }});
    }

    void answerNextBox(Answer answer) { m_answers.push_back(answer); }
    void answerBoxes(Answer answer) { m_default = answer; }

    QList<Box> boxes;
    int unscripted = 0;

private:
    int handle(QDialog &dialog)
    {
        if (auto *box = qobject_cast<QMessageBox *>(&dialog)) {
            QStringList buttonTexts;
            for (const QAbstractButton *button : box->buttons())
                buttonTexts << button->text();
            boxes.append({box->text(), box->windowTitle(), box->checkBox() ? box->checkBox()->text() : QString(),
                          box->icon(), box->standardButtons(),
                          box->parentWidget() ? box->parentWidget()->objectName() : QString(), buttonTexts});
            Answer answer = m_default;
            if (!m_answers.empty()) {
                answer = m_answers.front();
                m_answers.pop_front();
            }
            if (answer.during)
                answer.during();
            if (box->checkBox())
                box->checkBox()->setChecked(answer.tick);
            if (QAbstractButton *button = box->button(answer.button))
                button->click();
            return int(answer.button);
        }
        for (auto step = m_steps.begin(); step != m_steps.end(); ++step) {
            if (step->type->cast(&dialog)) {
                auto run = std::move(step->run);
                m_steps.erase(step);
                return run(dialog);
            }
        }
        ++unscripted;
        return QDialog::Rejected;
    }

    struct Step
    {
        const QMetaObject *type;
        std::function<int(QDialog &)> run;
    };
    std::deque<Step> m_steps;
    std::deque<Answer> m_answers;
    Answer m_default;
};
