#pragma once

// What the keys and the buttons may show beyond their stored pictures, for
// a child who cannot read yet: the notes' names, the notes' colours, the
// instruments' pictures. Chosen once at start; a key press draws no more
// than before.
enum class KeyNames {
    None,
    Letters,  // C D E F G A B, in Russian use C D E F G A H
    Solfege,  // Do Re Mi Fa Sol La Si, До Ре Ми Фа Соль Ля Си
};

struct Look {
    KeyNames keyNames = KeyNames::None;
    bool keyColours = false;
    bool pictures = false;
};
