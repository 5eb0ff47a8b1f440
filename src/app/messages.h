// The program's message boxes: modal, one OK button, plain text; the
// captions are ProblemCaption and NoticeCaption (pricelist/remote.h).
#pragma once

#include <QString>
#include <QWidget>
#include <string_view>

namespace kalkulo {

enum class MessageKind {
  Problem,  // "Problem", error icon: an error that stops the program
  Notice,   // "Obaveštenje", information icon
};

// Shows the box and returns when the user has closed it. owner may be null
// (before the window exists).
void showMessage(QWidget* owner, MessageKind kind, std::u16string_view text);

}  // namespace kalkulo
