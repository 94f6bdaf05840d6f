// A minimal SFML program: a render window cleared and presented until closed. What
// bench/startup.sh sets beside the game's start-up.
#include <SFML/Graphics.hpp>

int main() {
    sf::RenderWindow window(sf::VideoMode(640, 480), "SFML window");
    window.setFramerateLimit(60);
    while (window.isOpen()) {
        sf::Event event;
        while (window.pollEvent(event))
            if (event.type == sf::Event::Closed) window.close();
        window.clear(sf::Color(25, 50, 75));
        window.display();
    }
    return 0;
}
