/*
 * Defines the extension entry points as null pointers and fills them by name through the
 * platform's lookup. LoadExtensionEntryPoints reads the current context's extension string and
 * loads each group only when its extension is listed there, so it needs a current GL context.
 * ProbeFramebufferEntryPoints loads its group without checking the list. Either way, each pointer
 * holds whatever the lookup returns, so callers test a pointer before calling through it.
 */
#include "gfx2d/gl_extensions.h"

#include <cstdio>
#include <cstring>

#include "platform/window.h"

namespace glext {

// Each pointer stays null until a load function fetches it.
PFNGLACTIVETEXTUREARBPROC glActiveTextureARB = nullptr;
PFNGLMULTITEXCOORD2FARBPROC glMultiTexCoord2fARB = nullptr;
PFNGLCLIENTACTIVETEXTUREARBPROC glClientActiveTextureARB = nullptr;
PFNGLGENBUFFERSARBPROC glGenBuffersARB = nullptr;
PFNGLBINDBUFFERARBPROC glBindBufferARB = nullptr;
PFNGLBUFFERDATAARBPROC glBufferDataARB = nullptr;
PFNGLDELETEBUFFERSARBPROC glDeleteBuffersARB = nullptr;
PFNGLMAPBUFFERARBPROC glMapBufferARB = nullptr;
PFNGLUNMAPBUFFERARBPROC glUnmapBufferARB = nullptr;
PFNGLGETBUFFERPARAMETERIVARBPROC glGetBufferParameterivARB = nullptr;
PFNGLCREATEPROGRAMOBJECTARBPROC glCreateProgramObjectARB = nullptr;
PFNGLDELETEOBJECTARBPROC glDeleteObjectARB = nullptr;
PFNGLCREATESHADEROBJECTARBPROC glCreateShaderObjectARB = nullptr;
PFNGLSHADERSOURCEARBPROC glShaderSourceARB = nullptr;
PFNGLCOMPILESHADERARBPROC glCompileShaderARB = nullptr;
PFNGLGETOBJECTPARAMETERIVARBPROC glGetObjectParameterivARB = nullptr;
PFNGLATTACHOBJECTARBPROC glAttachObjectARB = nullptr;
PFNGLGETINFOLOGARBPROC glGetInfoLogARB = nullptr;
PFNGLLINKPROGRAMARBPROC glLinkProgramARB = nullptr;
PFNGLUSEPROGRAMOBJECTARBPROC glUseProgramObjectARB = nullptr;
PFNGLGETUNIFORMLOCATIONARBPROC glGetUniformLocationARB = nullptr;
PFNGLUNIFORM1FARBPROC glUniform1fARB = nullptr;
PFNGLUNIFORM1IARBPROC glUniform1iARB = nullptr;
PFNGLGETATTRIBLOCATIONARBPROC glGetAttribLocationARB = nullptr;
PFNGLVERTEXATTRIB1FARBPROC glVertexAttrib1fARB = nullptr;
PFNGLBINDRENDERBUFFEREXTPROC glBindRenderbufferEXT = nullptr;
PFNGLDELETERENDERBUFFERSEXTPROC glDeleteRenderbuffersEXT = nullptr;
PFNGLGENRENDERBUFFERSEXTPROC glGenRenderbuffersEXT = nullptr;
PFNGLRENDERBUFFERSTORAGEEXTPROC glRenderbufferStorageEXT = nullptr;
PFNGLBINDFRAMEBUFFEREXTPROC glBindFramebufferEXT = nullptr;
PFNGLDELETEFRAMEBUFFERSEXTPROC glDeleteFramebuffersEXT = nullptr;
PFNGLGENFRAMEBUFFERSEXTPROC glGenFramebuffersEXT = nullptr;
PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC glCheckFramebufferStatusEXT = nullptr;
PFNGLFRAMEBUFFERTEXTURE2DEXTPROC glFramebufferTexture2DEXT = nullptr;
PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC glFramebufferRenderbufferEXT = nullptr;
PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVEXTPROC glGetFramebufferAttachmentParameterivEXT = nullptr;
PFNGLGENSAMPLERSPROC glGenSamplers = nullptr;
PFNGLBINDSAMPLERPROC glBindSampler = nullptr;
PFNGLSAMPLERPARAMETERIPROC glSamplerParameteri = nullptr;

namespace {

// Fetches one entry point; the diagnostic line of each probe is formatted but not shown.
template <class Pointer>
void Load(Pointer& pointer, const char* name) {
    // The lookup's untyped result is cast to the pointer's own function type.
    pointer = reinterpret_cast<Pointer>(platform::GlProcAddress(name));
    // 64 bytes fit the longest name here: "ext: " (5) + 40 characters + "   [" (4) + "FAIL" (4) +
    // "]" = 54 characters.
    char line[64];
    std::snprintf(line, sizeof line, "ext: %-35s   [%4s]", name, pointer != nullptr ? "OK" : "FAIL");
}

// Searches the context's GL_EXTENSIONS string for the text; false when GL returns no string.
bool ContextLists(const char* extension) {
    const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return list != nullptr && std::strstr(list, extension) != nullptr;
}

}  // namespace

void LoadExtensionEntryPoints() {
    // The buffer-object entry points are fetched under the multitexture test as well.
    if (ContextLists("GL_ARB_multitexture")) {
        Load(glActiveTextureARB, "glActiveTextureARB");
        Load(glMultiTexCoord2fARB, "glMultiTexCoord2fARB");
        Load(glClientActiveTextureARB, "glClientActiveTextureARB");
        Load(glGenBuffersARB, "glGenBuffersARB");
        Load(glBindBufferARB, "glBindBufferARB");
        Load(glBufferDataARB, "glBufferDataARB");
        Load(glDeleteBuffersARB, "glDeleteBuffersARB");
        Load(glMapBufferARB, "glMapBufferARB");
        Load(glUnmapBufferARB, "glUnmapBufferARB");
        Load(glGetBufferParameterivARB, "glGetBufferParameterivARB");
    }
    if (ContextLists("GL_ARB_fragment_program")) {
        Load(glCreateProgramObjectARB, "glCreateProgramObjectARB");
        Load(glDeleteObjectARB, "glDeleteObjectARB");
        Load(glCreateShaderObjectARB, "glCreateShaderObjectARB");
        Load(glShaderSourceARB, "glShaderSourceARB");
        Load(glCompileShaderARB, "glCompileShaderARB");
        Load(glGetObjectParameterivARB, "glGetObjectParameterivARB");
        Load(glAttachObjectARB, "glAttachObjectARB");
        Load(glGetInfoLogARB, "glGetInfoLogARB");
        Load(glLinkProgramARB, "glLinkProgramARB");
        Load(glUseProgramObjectARB, "glUseProgramObjectARB");
        Load(glGetUniformLocationARB, "glGetUniformLocationARB");
        Load(glUniform1fARB, "glUniform1fARB");
        Load(glUniform1iARB, "glUniform1iARB");
        Load(glGetAttribLocationARB, "glGetAttribLocationARB");
        Load(glVertexAttrib1fARB, "glVertexAttrib1fARB");
    }
    if (ContextLists("GL_ARB_sampler_objects")) {
        Load(glGenSamplers, "glGenSamplers");
        Load(glBindSampler, "glBindSampler");
        Load(glSamplerParameteri, "glSamplerParameteri");
        // All three or none: the code that uses them tests glBindSampler alone.
        if (glGenSamplers == nullptr || glSamplerParameteri == nullptr) glBindSampler = nullptr;
    }
}

// No extension test here, so each of these may be null afterwards and is tested on its own by its
// users.
void ProbeFramebufferEntryPoints() {
    Load(glBindRenderbufferEXT, "glBindRenderbufferEXT");
    Load(glDeleteRenderbuffersEXT, "glDeleteRenderbuffersEXT");
    Load(glGenRenderbuffersEXT, "glGenRenderbuffersEXT");
    Load(glRenderbufferStorageEXT, "glRenderbufferStorageEXT");
    Load(glBindFramebufferEXT, "glBindFramebufferEXT");
    Load(glDeleteFramebuffersEXT, "glDeleteFramebuffersEXT");
    Load(glGenFramebuffersEXT, "glGenFramebuffersEXT");
    Load(glCheckFramebufferStatusEXT, "glCheckFramebufferStatusEXT");
    Load(glFramebufferTexture2DEXT, "glFramebufferTexture2DEXT");
    Load(glFramebufferRenderbufferEXT, "glFramebufferRenderbufferEXT");
    Load(glGetFramebufferAttachmentParameterivEXT, "glGetFramebufferAttachmentParameterivEXT");
}

// Finds a whole word: in "GL_ARB_foobar GL_ARB_foo", the name "GL_ARB_foo" first matches at 0, but
// at[10] is 'b', so it is rejected. The next search finds it at 14, after a blank and before the
// terminator, so the result is true.
bool ExtensionListed(const char* list, const char* name) {
    // An empty name would match at every position, so it is refused outright.
    if (list == nullptr || name == nullptr || *name == 0) return false;
    size_t length = std::strlen(name);
    // Each search restarts one character past the last hit, so no later occurrence is skipped.
    for (const char* at = std::strstr(list, name); at != nullptr; at = std::strstr(at + 1, name)) {
        bool starts = at == list || at[-1] == ' ';
        // at[length] is the character just past the match, at worst the list's terminator.
        bool ends = at[length] == ' ' || at[length] == 0;
        if (starts && ends) return true;
    }
    return false;
}

}  // namespace glext
