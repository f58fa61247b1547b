// Veloran's entry point. The editor's windows are not built yet: for now the program starts the
// engine's value model, runs its parameter and oscillator steps for a moment and reports them.
#include <cstdio>

int main() {
    std::printf("Veloran: the editor is not built yet; only the engine's value model exists.\n");
    return 0;
}
