#pragma once
// Selection confirmation: a command states the kind of selection it needs; when
// the current file's selection is of another kind, SelConfFrm asks how to make
// one. The settled selection goes back into the file's view and the settings
// file's Debug section records the operation and its range.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace zv {

// Selection kinds and needs: 0 none / no particular kind, 1 one point, 2 a range,
// 3 (need only) a point or a range.
enum SelectionKind : int32_t { SelNone = 0, SelPoint = 1, SelRange = 2, SelPointOrRange = 3 };

// What SelConfFrm is given and what it leaves: the state of its option arrays.
struct SelConfRequest {
    std::string Caption;
    int32_t SelectNeed = 0;
    int32_t SelectAvailable = 0;
};
struct SelConfAnswer {
    bool OkClicked = false;
    std::array<bool, 2> OneZeroOpn{};
    std::array<bool, 2> OneTwoOpn{};
    std::array<bool, 4> TwoOneOpn{};
    std::array<bool, 3> ThreeZeroOpn{};
};
// The program installs SelConfFrm here; without one the question is cancelled.
using SelConfFormFn = std::function<SelConfAnswer(const SelConfRequest&)>;
void SetSelConfForm(SelConfFormFn fn);

// " Confirm Selection [name]", or " Confirm Selection" for an empty name.
std::string SelConfCaption(const std::string& OperationName);

// True: go on with SelStart..SelEnd (from 1) and Channel (0 both, 1 left, 2 right).
// False: the command stops without a message of its own.
bool ConfirmSelection(int32_t& SelStart, int32_t& SelEnd, int32_t& Channel, int32_t Mode,
                      const std::string& OperationName);

} // namespace zv
