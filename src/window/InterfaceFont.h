#pragma once

// The interface font. Every style sheet names the family "Futura PT", which the editor loads
// from its resources when that file ships; without it the free League Spartan takes its place.
namespace InterfaceFont {

// Call before the QApplication is constructed.
void prepare();

// Loads "FuturaPT-Book.otf" from the shipped folder, when it is there.
void loadShipped();

}
