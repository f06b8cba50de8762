<?xml version="1.0" encoding="UTF-8"?>
<!-- An example's source is appended to its translation after "; " and is gone from the example. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="identity.xsl"/>
  <xsl:template match="Example[string(@Source) != '']">
    <xsl:copy>
      <xsl:apply-templates select="@*[name() != 'Source' and name() != 'Translation']"/>
      <xsl:attribute name="Translation">
        <xsl:choose>
          <xsl:when test="string(@Translation) != ''"><xsl:value-of select="concat(@Translation, '; ', @Source)"/></xsl:when>
          <xsl:otherwise><xsl:value-of select="@Source"/></xsl:otherwise>
        </xsl:choose>
      </xsl:attribute>
      <xsl:apply-templates select="node()"/>
    </xsl:copy>
  </xsl:template>
</xsl:stylesheet>
