// Where the receipt renderer is not built (Windows, for now): the steps that would draw
// raise a clear error instead.
#pragma once

namespace tarvik::receipt {

// Raises base::EPdvException saying the receipt cannot be drawn on this system.
[[noreturn]] void RenderizacaoIndisponivel();

}  // namespace tarvik::receipt
