#pragma once
// Selection confirmation: a command states the kind of selection it needs; when
// the current file's selection is of another kind, SelConfFrm asks how to make
// one. The settled selection goes back into the file's view and the settings
// file's Debug section records the operation and its range.
#include "app/UserInterface.h"
#include <cstdint>
#include <string>

namespace zv {

// Selection kinds and needs: 0 none / no particular kind, 1 one point, 2 a range,
// 3 (need only) a point or a range.
enum SelectionKind : int32_t { SelNone = 0, SelPoint = 1, SelRange = 2, SelPointOrRange = 3 };

// " Confirm Selection [name]", or " Confirm Selection" for an empty name.
std::string SelConfCaption(const std::string& OperationName);

// True: go on with SelStart..SelEnd (from 1) and Channel (0 both, 1 left, 2 right).
// False: the command stops without a message of its own.
bool ConfirmSelection(int32_t& SelStart, int32_t& SelEnd, int32_t& Channel, int32_t Mode,
                      const std::string& OperationName);

} // namespace zv
