#pragma once
#include <QWidget>

// A database made before the program shipped the country's area codes is offered them, once: the answer is kept in
// the settings (AreaCodes/NationalOffered), and only the codes the database lacks are added, so an operator's own
// names are never replaced.
namespace NationalAreaCodeOffer {

// Asks, when the database lacks national codes and the question was never asked; adds them on 是.
void offerOnce(QWidget* owner);
// Asks once window has been shown for the first time, after its first paint.
void afterFirstShow(QWidget* window);

} // namespace NationalAreaCodeOffer
