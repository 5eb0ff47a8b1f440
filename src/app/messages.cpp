#include "app/messages.h"

#include <QMessageBox>

#include "app/qt_text.h"
#include "pricelist/remote.h"

namespace kalkulo {

void showMessage(QWidget* owner, MessageKind kind, std::u16string_view text) {
  const bool problem = kind == MessageKind::Problem;
  QMessageBox box(problem ? QMessageBox::Critical : QMessageBox::Information,
                  toQString(problem ? ProblemCaption : NoticeCaption), toQString(text), QMessageBox::Ok,
                  owner && owner->isVisible() ? owner : nullptr);
  box.setObjectName(problem ? QStringLiteral("messageProblem") : QStringLiteral("messageNotice"));
  // Texts from the price list or the server are never read as markup.
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Ok);
  box.exec();
}

}  // namespace kalkulo
