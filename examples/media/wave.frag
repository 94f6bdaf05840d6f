// Colours by height: deep blue in the troughs, white on the crests.
varying float height;
void main() {
    vec3 deep = vec3(0.05, 0.15, 0.45), crest = vec3(0.9, 0.95, 1.0);
    gl_FragColor = vec4(mix(deep, crest, clamp(height * 0.5 + 0.5, 0.0, 1.0)), 1.0);
}
