// Moves every vertex up and down by a wave that travels with the uniform Time, and
// hands the fragment shader the height.
uniform float Time;
varying float height;
void main() {
    vec4 position = gl_Vertex;
    height = sin(position.x * 1.5 + Time) * cos(position.z * 1.5 + Time * 0.7);
    position.y += 0.6 * height;
    gl_Position = gl_ModelViewProjectionMatrix * position;
}
