// Base64 helpers for the programs' pages: texts travel as the Base64 form of their UTF-8 bytes.
function zBase64Encode(text)
{
    var bytes = new TextEncoder().encode(String(text));
    var binary = '';
    for (var i = 0; i < bytes.length; i++)
        binary += String.fromCharCode(bytes[i]);
    return btoa(binary);
}

function zBase64Decode(base64)
{
    var binary = atob(String(base64));
    var bytes = new Uint8Array(binary.length);
    for (var i = 0; i < binary.length; i++)
        bytes[i] = binary.charCodeAt(i);
    return new TextDecoder('utf-8').decode(bytes);
}
